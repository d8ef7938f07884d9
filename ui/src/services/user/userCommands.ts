// Typed wrappers over the profile commands; answers and rejections pass through unchanged.
import { invoke } from '../../platform';
import type { UpdateUserRequest, UserProfile } from './userProfile';

export interface CreateUserRequest {
  display_name?: string | null;
  email?: string | null;
  timezone?: string | null;
  daily_goal_hours?: number | null;
}

export class UserCommands {
  static createUser(request: CreateUserRequest): Promise<UserProfile> {
    return invoke<UserProfile>('create_user', { request });
  }

  static getUser(id: string): Promise<UserProfile> {
    return invoke<UserProfile>('get_user', { id });
  }

  static getCurrentUser(): Promise<UserProfile | null> {
    return invoke<UserProfile | null>('get_current_user');
  }

  static updateUser(id: string, request: UpdateUserRequest): Promise<UserProfile> {
    return invoke<UserProfile>('update_user', { id, request });
  }

  static completeOnboarding(id: string, step: string): Promise<UserProfile> {
    return invoke<UserProfile>('complete_onboarding', { id, step });
  }

  static updateOnboardingStep(id: string, step: string): Promise<UserProfile> {
    return invoke<UserProfile>('update_onboarding_step', { id, step });
  }

  static getAllUsers(): Promise<UserProfile[]> {
    return invoke<UserProfile[]>('get_all_users');
  }

  static deleteUser(id: string): Promise<void> {
    return invoke<void>('delete_user', { id });
  }
}
